" Checks the Vim syntax groups of sample lines. Run:
"   vim -Nu NONE -i NONE -Es -S vim_syntax_test.vim
" Exits 0 when every piece has its group and a .qsf file is read as
" Shift-JIS, 1 otherwise (failures on stdout).
let s:root = expand('<sfile>:p:h:h') . '/vim'
execute 'set runtimepath^=' . s:root
filetype on
syntax on
enew
setfiletype qlumen
" [line, [[piece, group], ...]]: a piece is looked for after the previous one.
let s:cases = [
  \ ['/msg "こんにちは"', [['/msg', 'qlumenCommand'], ['こんにちは', 'qlumenString']]],
  \ ['/GO *main', [['/GO', 'qlumenJump'], ['*main', 'qlumenLabelRef']]],
  \ ['*main', [['*main', 'qlumenLabel']]],
  \ ['$x=$x+&HFF', [['$x', 'qlumenVariable'], ['=', 'qlumenOperator'], ['&HFF', 'qlumenNumber']]],
  \ ['$a[$i]=$@rval/2.5e3', [['[', 'qlumenSubscript'], ['$i', 'qlumenVariable'], ['$@rval', 'qlumenSpecial'],
  \   ['/', 'qlumenOperator'], ['2.5e3', 'qlumenNumber']]],
  \ ['/if $a<=1{ /repeat $i,1,3', [['/if', 'qlumenFlow'], ['<=', 'qlumenOperator'], ['{', 'qlumenBrace'],
  \   ['/repeat', 'qlumenFlow'], [',', 'qlumenSeparator']]],
  \ ['}else{', [['}else{', 'qlumenElse']]],
  \ ['/msg "a;b" : x', [['"a', 'qlumenString'], [';b" : x', 'qlumenComment']]],
  \ ['/pirnt 1', [['/pirnt', 'qlumenUnknownCommand']]],
  \ ]
let s:failures = []
for [s:line, s:pieces] in s:cases
  call setline(1, s:line)
  let s:from = 0
  for [s:text, s:group] in s:pieces
    let s:at = stridx(s:line, s:text, s:from)
    if s:at < 0
      call add(s:failures, s:line . ': no ' . s:text)
      continue
    endif
    let s:from = s:at + len(s:text)
    for s:col in range(s:at + 1, s:at + len(s:text))
      let s:got = synIDattr(synID(1, s:col, 1), 'name')
      if s:got !=# s:group
        call add(s:failures, s:line . ': ' . s:text . ' at ' . s:col . ' is ' . s:got . ', want ' . s:group)
        break
      endif
    endfor
  endfor
endfor

" A Shift-JIS file with CR LF is detected and read as such, and other files
" are read as before.
let s:fencs = &fileencodings
let s:file = tempname() . '.qsf'
call writefile(["/msg \"\x82\xa0\"\r", ""], s:file, "b")
execute 'edit! ' . fnameescape(s:file)
let s:got = [&filetype, &fileencoding, &fileformat, getline(1), &fileencodings]
if s:got !=# ['qlumen', 'cp932', 'dos', '/msg "あ"', s:fencs]
  call add(s:failures, 'reading a .qsf file: ' . string(s:got))
endif
if !empty(s:failures)
  for s:f in s:failures
    verbose echo s:f
  endfor
  cquit 1
endif
qall!
