" SV4120 playback scripts
autocmd BufRead,BufNewFile *.svs setfiletype svs
