" Scripts are Shift-JIS with CR LF line ends; new files are written that way.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
setlocal commentstring=;\ %s comments=:;
if &modifiable && line('$') == 1 && getline(1) ==# ''
  setlocal fileencoding=cp932 fileformat=dos
endif
let b:undo_ftplugin = 'setlocal commentstring< comments< fileencoding< fileformat<'
