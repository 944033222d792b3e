" Q-Lumen scripts: .qsf files. Scrambled .qsx files are binary and left alone;
" a .txt script can be coloured with :setfiletype qlumen.
autocmd BufNewFile,BufRead *.qsf setfiletype qlumen
