" Vim syntax file for Q-Lumen scripts.
" Statements are split at ':' and ',' (outside double quotes) and after '{';
" a command word or label starts a statement; ';' cuts the rest of the
" statement, inside double quotes too.
if exists('b:current_syntax')
  finish
endif
syntax case match

" Later definitions win where two matches start at the same place: the
" general pieces come first, statement starts, labels and comments last.
syntax match qlumenVariable "\$[^ \t\[\]+\-*/%^&|~=<>!:,;{}\"]*"
syntax case ignore
syntax match qlumenSpecial "\$@\%(rval\|gval\|bval\|form\|stat\|temp\)\>"
syntax case match
syntax match qlumenOperator "&&\|||\|==\|<>\|!=\|>=\|=>\|<=\|=<\|[<>=+\-*%^&|~/]"
syntax match qlumenNumber "\%(\d\+\%(\.\d*\)\=\|\.\d\+\)\%([eE][+-]\=\d\+\)\="
syntax match qlumenNumber "&[Hh]\x*"
syntax match qlumenSubscript "[\[\]]"
syntax match qlumenBrace "[{}]"
syntax match qlumenSeparator "[:,]"
syntax region qlumenString start=+"+ end=+"+ end=+;\@=+ end=+$+ oneline

" Statement starts: the line start, or just after ':', ',' or '{'.
syntax match qlumenUnknownCommand "\%(^\|[:,{]\)\@1<=\s*\zs/\w*"
syntax case ignore
syntax match qlumenFlow "\%(^\|[:,{]\)\@1<=\s*\zs/\%(exit\|go\|gosub\|ret\|if\|repeat\|loop\|link\|retlnk\|delay\)\>"
syntax match qlumenCommand "\%(^\|[:,{]\)\@1<=\s*\zs/\%(msg\|array\|color\|bcolor\|cls\|font\|locate\|line\|box\|boxf\|pset\|circle\|screen\|pload\|copy\|scopy\|mcopy\|mscopy\|rnd\|inkey\|keyst\|mouse\|point\|paint\|dialog\|len\|mid\|instr\|str\|val\|music\|se\|input\|title\|open\|read\|write\|close\|getms\|selfile\|time\|date\|asc\|chr\|ver\|chkrect\|picsave\|print\|ntrade\|strade\|hex\|lcase\|ucase\|pngsave\|picsavep\)\>"
syntax match qlumenJump "\%(^\|[:,{]\)\@1<=\s*\zs/go\%(sub\)\=\>\s*" nextgroup=qlumenLabelRef
syntax case match
syntax match qlumenLabelRef "[^:,;{}]*" contained
syntax match qlumenLabel "\%(^\|[:,{]\)\@1<=\s*\zs\*[^:,;{]*"
syntax match qlumenElse "}else{"
" A ';' cuts the statement wherever it stands, inside double quotes too.
syntax match qlumenComment ";.*$"

highlight default link qlumenFlow Statement
highlight default link qlumenJump Statement
highlight default link qlumenElse Statement
highlight default link qlumenCommand Function
highlight default link qlumenUnknownCommand Error
highlight default link qlumenLabel Label
highlight default link qlumenLabelRef Label
highlight default link qlumenVariable Identifier
highlight default link qlumenSpecial Special
highlight default link qlumenNumber Number
highlight default link qlumenString String
highlight default link qlumenOperator Operator
highlight default link qlumenSubscript Delimiter
highlight default link qlumenBrace Delimiter
highlight default link qlumenSeparator Delimiter
highlight default link qlumenComment Comment

let b:current_syntax = 'qlumen'
