" Q-Lumen scripts: .qsf files, Shift-JIS (CP932) with CR LF line ends, the
" only form the interpreter reads. Scrambled .qsx files are binary and left
" alone; a .txt script can be coloured with :setfiletype qlumen.
autocmd BufNewFile,BufRead *.qsf setfiletype qlumen
" Read .qsf files as CP932 and lines as CR LF, never by guessing: an ASCII
" file is valid UTF-8 too, and read as UTF-8 it would be saved as UTF-8 once
" Japanese is typed into it. Bytes that are not CP932 (a script saved as
" UTF-8 by mistake) are read unconverted, so they show as written, and the
" file type saves them as CP932. Other files are read as before.
autocmd BufReadPre *.qsf let s:qlumen_read = [&fileencodings, &fileformats] | set fileencodings=ucs-bom,cp932 fileformats=dos
autocmd BufReadPost *.qsf if exists('s:qlumen_read') | let [&fileencodings, &fileformats] = s:qlumen_read | unlet s:qlumen_read | endif
