" tplex templates. Vim's own rules take *.tpl for Smarty templates: this
" rule runs after them and overrides that.
autocmd BufNewFile,BufRead *.tpl set filetype=tplex
