# bash completion for tplex: commands, their options, folders after -I,
# files after -o, .tpl sources (table files for `tplex table`). The commands
# and options are the ones the tool itself prints with --help, so they are
# always those of the tplex that runs.
_tplex() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local tool=${COMP_WORDS[0]} cmd=${COMP_WORDS[1]:-}
    [[ $tool == */* && -x $tool ]] || tool=tplex
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$("$tool" --help 2>/dev/null |
            sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p') --help --version" -- "$cur")
        return
    fi
    case $prev in
        -I) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
        -o) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
        -D | --max-failures | --target) COMPREPLY=(); return ;;  # the user's own name or count
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$("$tool" "$cmd" --help 2>/dev/null |
            sed -n 's/^  \(-[^ ,]*\)\(, \(--[^ ]*\)\)\{0,1\}.*/\1 \3/p')" -- "$cur")
        return
    fi
    compopt -o filenames
    if [[ $cmd == table ]]; then  # a table file: raw or hex text, any name
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[tT][pP][lL]' -- "$cur")
    fi
}
complete -F _tplex tplex
