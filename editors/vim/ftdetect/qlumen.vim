" Q-Lumen scripts: .qsf files, Shift-JIS with CR LF line ends. Scrambled .qsx
" files are binary and left alone; a .txt script can be coloured with
" :setfiletype qlumen.
autocmd BufNewFile,BufRead *.qsf setfiletype qlumen
" Read .qsf files as Shift-JIS (CP932) unless they are valid UTF-8, without
" changing how other files are read.
autocmd BufReadPre *.qsf let s:qlumen_fencs = &fileencodings | set fileencodings=ucs-bom,utf-8,cp932
autocmd BufReadPost *.qsf if exists('s:qlumen_fencs') | let &fileencodings = s:qlumen_fencs | unlet s:qlumen_fencs | endif
