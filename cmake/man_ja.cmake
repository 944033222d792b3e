# The Japanese manual page from the one help2man wrote with the Japanese
# include: the section headings help2man writes itself in Japanese, and the
# text set ragged right.
#   cmake -DPAGE=qlumen.1 -P man_ja.cmake   (rewrites PAGE in place)
file(READ ${PAGE} text)
foreach(pair "NAME|名前" "SYNOPSIS|書式" "DESCRIPTION|説明" "OPTIONS|オプション" "FILES|ファイル"
             "EXAMPLES|例" "\"SEE ALSO\"|関連項目")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 english)
  list(GET pair 1 japanese)
  string(REPLACE "\n.SH ${english}\n" "\n.SH ${japanese}\n" text "${text}")
endforeach()
string(REPLACE "\"User Commands\"" "\"ユーザーコマンド\"" text "${text}")
# Japanese is set ragged right: between characters without spaces a justified
# line can only be stretched at the few spaces it has.
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.ad l\n" text "${text}")
file(WRITE ${PAGE} "${text}")
