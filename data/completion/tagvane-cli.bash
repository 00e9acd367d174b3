# bash completion of tagvane-cli: its commands, each command's options (as its --help names
# them, so the list follows the program), field names, genres and code pages.

_tagvane_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n = || return
    else
        cur="${COMP_WORDS[COMP_CWORD]}"
        prev="${COMP_WORDS[COMP_CWORD - 1]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local program="${words[0]}"
    local commands="info tag write remove rename genres help"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local command="${words[1]}"
    if [[ $command == help ]]; then
        [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    local IFS=$'\n'
    case "$prev" in
        --genre)
            COMPREPLY=($(compgen -W "$("$program" genres 2>/dev/null | cut -f2)" -- "$cur"))
            COMPREPLY=("${COMPREPLY[@]// /\\ }")
            return
            ;;
        --clear)
            local fields="title artist album year comment genre track"
            local done="${cur%"${cur##*,}"}"
            COMPREPLY=($(compgen -P "$done" -W "${fields// /$'\n'}" -- "${cur##*,}"))
            compopt -o nospace 2>/dev/null
            return
            ;;
        --code-page)
            COMPREPLY=($(compgen -W "$("$program" "$command" --help 2>/dev/null |
                sed -n '/^--code-page NAME/{n;p;}' | tr -d ' .' | tr ',' '\n')" -- "$cur"))
            return
            ;;
        --track)
            COMPREPLY=($(compgen -W "-" -- "$cur"))
            return
            ;;
        --files-from | --from-json | --from-csv)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --title | --artist | --album | --year | --comment | --jobs | --format | --from-name)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$("$program" "$command" --help 2>/dev/null |
            grep -o -- '--[a-z][a-z0-9-]*' | sort -u)" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _tagvane_cli tagvane-cli
