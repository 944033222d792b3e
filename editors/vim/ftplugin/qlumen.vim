" Scripts are written as Shift-JIS (CP932) with CR LF line ends and a line
" break after the last line, whatever form the file had when it was read.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
setlocal commentstring=;\ %s comments=:;
if &modifiable
  setlocal fileencoding=cp932 fileformat=dos nobomb fixendofline
endif
let b:undo_ftplugin = 'setlocal commentstring< comments< fileencoding< fileformat< bomb< fixendofline<'
