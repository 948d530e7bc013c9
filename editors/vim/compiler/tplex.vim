" Vim compiler file
" Compiler: tplex check (the template lexer's failures and warnings)
"
"   :compiler tplex
"   :make %                   or   :make -I include -D TRACE %
if exists('current_compiler')
  finish
endif
let current_compiler = 'tplex'
if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif
let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=tplex\ check
" Read: FILE:LINE:COLUMN: error: MESSAGE [0xCODE] and FILE:LINE: warning: MESSAGE.
" Left out: a source line echoed after a "    5 | " prefix (first, so that one
" that looks like a failure is left out too), the echoed line as older tools
" print it, the caret line, "Why:" and the count.
CompilerSet errorformat=%-G%\\s%#%\\d%#\ \|%.%#,%f:%l:%c:\ %trror:\ %m,%f:%l:\ %tarning:\ %m,%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
