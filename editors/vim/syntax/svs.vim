" Vim syntax file
" Language:   SV4120 playback script (.svs), compiled by cuegen
" Install:    copy to ~/.vim/syntax/svs.vim, and ftdetect/svs.vim to
"             ~/.vim/ftdetect/svs.vim (the Debian package puts both in
"             /usr/share/vim/vimfiles)

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

" Names may hold # after their first character (C#4 is one name).
setlocal iskeyword=@,48-57,_,#

syn keyword svsStructure   sequence playlist end list
syn keyword svsConditional if else
syn keyword svsRepeat      while
syn keyword svsStatement   print abort
syn keyword svsBuiltin     length imagesize memsize addrwidth
syn keyword svsCommand     reset stop setduration playtone mute unmute
syn keyword svsCommand     setvolume setoutputs setclock inline
syn keyword svsCommand     playPCM playADPCM playMIDI

syn match   svsNumber      "\<\d\+\>"
syn match   svsNumber      "\<0[xX]\x\+\>"
syn match   svsOperator    "++\|--\|<=\|>=\|==\|!=\|&&\|||\|[-+*/%<>=!~&|^]"
" The # that opens a list definition: # list NAME [ ... ]
syn match   svsStructure   "#\s*list\>"

" $ escapes inside strings (the later match wins where several start): $$, $^ (line end), $" and ${NAME} (macro text);
" a $ at the end of a line continues the string on the next line.
syn match   svsBadEscape   contained "\$"
syn match   svsEscape      contained +\$[$^"]+
syn match   svsEscape      contained "\${\h[[:alnum:]_#]*}"
syn match   svsContinue    contained "\$\s*$"
syn region  svsString      start=+"+ skip=+\$[$"]\|\$\s*$+ excludenl end=+"+ end=+$+
                         \ contains=svsEscape,svsBadEscape,svsContinue

" Outside strings a $ may only join the next line to this one.
syn match   svsError       "\$"
syn match   svsContinue    "\$\s*$"

syn keyword svsTodo        contained TODO FIXME XXX NOTE
syn match   svsComment     "//.*$" contains=svsTodo

" Preprocessor lines: # at the start of a line, then the directive.
syn region  svsInclude     keepend start="^\s*#\s*include\>" end="$" contains=svsString,svsComment
syn region  svsDefine      keepend start="^\s*#\s*define\>" skip="\$\s*$" end="$" contains=svsString,svsComment,svsContinue
syn match   svsPreCondit   "^\s*#\s*\(ifdef\|ifndef\)\>"
syn match   svsPreCondit   "^\s*#\s*\(else\|endif\)\>"

hi def link svsStructure   Structure
hi def link svsConditional Conditional
hi def link svsRepeat      Repeat
hi def link svsStatement   Statement
hi def link svsBuiltin     Identifier
hi def link svsCommand     Function
hi def link svsNumber      Number
hi def link svsOperator    Operator
hi def link svsString      String
hi def link svsEscape      SpecialChar
hi def link svsContinue    Special
hi def link svsBadEscape   Error
hi def link svsError       Error
hi def link svsComment     Comment
hi def link svsTodo        Todo
hi def link svsInclude     Include
hi def link svsDefine      Define
hi def link svsPreCondit   PreCondit

let b:current_syntax = "svs"

let &cpo = s:cpo_save
unlet s:cpo_save
