" Checks that the Vim files read and write .qsf scripts as Shift-JIS (CP932)
" with CR LF line ends, whatever form a file had, and leave other files alone.
" Run:
"   vim -Nu NONE -i NONE -Es -S vim_files_test.vim
" Exits 0 when every case holds, 1 otherwise (failures on stdout).
set encoding=utf-8
let s:root = expand('<sfile>:p:h:h') . '/vim'
execute 'set runtimepath^=' . s:root
filetype plugin on
let s:failures = []
let s:dir = tempname()
call mkdir(s:dir)
let s:fencs = &fileencodings
let s:ffs = &fileformats

function s:Sjis(text) abort
  return iconv(a:text, 'utf-8', 'cp932')
endfunction

" [file name, bytes before (v:null: a new file), the line the author types
"  at the end, the text shown before typing, the lines of the file after
"  saving (split at LF)]
let s:cases = [
  \ ['new.qsf', v:null, '/msg "日本語"', [''],
  \   [s:Sjis('/msg "日本語"') . "\r", '']],
  \ ['ascii_lf.qsf', "$a=1\n", '/msg "日本語"', ['$a=1'],
  \   ["$a=1\r", s:Sjis('/msg "日本語"') . "\r", '']],
  \ ['ascii_crlf.qsf', "$a=1\r\n", '/msg "日本語"', ['$a=1'],
  \   ["$a=1\r", s:Sjis('/msg "日本語"') . "\r", '']],
  \ ['no_final_break.qsf', "$a=1", '$b=2', ['$a=1'],
  \   ["$a=1\r", "$b=2\r", '']],
  \ ['sjis.qsf', s:Sjis("/msg \"あ\"\r\n"), '$b=2', ['/msg "あ"'],
  \   [s:Sjis('/msg "あ"') . "\r", "$b=2\r", '']],
  \ ['utf8_lf.qsf', "/msg \"あ\"\n", '$b=2', ['/msg "あ"'],
  \   [s:Sjis('/msg "あ"') . "\r", "$b=2\r", '']],
  \ ['utf8_bom.qsf', "\xef\xbb\xbf/msg \"あ\"\r\n", '$b=2', ['/msg "あ"'],
  \   [s:Sjis('/msg "あ"') . "\r", "$b=2\r", '']],
  \ ]
for [s:name, s:before, s:typed, s:shown, s:after] in s:cases
  let s:file = s:dir . '/' . s:name
  if s:before isnot v:null
    call writefile(split(s:before, "\n", 1), s:file, 'b')
  endif
  execute 'edit! ' . fnameescape(s:file)
  let s:got = [&filetype, getline(1, '$'), &fileencodings, &fileformats]
  if s:got !=# ['qlumen', s:shown, s:fencs, s:ffs]
    call add(s:failures, s:name . ' read: ' . string(s:got))
  endif
  if s:before is v:null
    execute "normal! i" . s:typed
  else
    execute "normal! Go" . s:typed
  endif
  silent write
  let s:got = readfile(s:file, 'b')
  if s:got !=# s:after
    call add(s:failures, s:name . ' saved: ' . string(s:got) . ', want ' . string(s:after))
  endif
  bwipeout!
endfor

" Another file is read as before: a UTF-8 text stays UTF-8 with LF.
let s:file = s:dir . '/notes.txt'
call writefile(['あ'], s:file)
execute 'edit! ' . fnameescape(s:file)
let s:got = [&filetype, &fileencoding, &fileformat]
if s:got !=# ['text', 'utf-8', 'unix']
  call add(s:failures, 'notes.txt read: ' . string(s:got))
endif
bwipeout!
call delete(s:dir, 'rf')

if !empty(s:failures)
  for s:f in s:failures
    verbose echo s:f
  endfor
  cquit 1
endif
qall!
