# bash completion for tagvane-cli: its commands, each command's options, the field names of
# --clear, the genres of --genre (as 'tagvane-cli genres' lists them), the keys of a rename
# pattern, the runs undo can put back, and files.

_tagvane_cli_options() {  # COMMAND: its options
    local files="-r --recursive --files-from -0 --null --jobs"
    local changes="-n --dry-run -v --verbose --json --no-journal"
    case "$1" in
        info) echo "--json --format $files" ;;
        tag) echo "--json --csv --format --code-page $files" ;;
        write) echo "--title --artist --album --year --comment --genre --track --clear
                     --number-tracks --from-name --from-id3v2 --id3v2 --from-json --from-csv
                     --preserve-times --clear-read-only --force --strict --code-page
                     $changes $files" ;;
        remove) echo "--preserve-times --clear-read-only --force --code-page $changes $files" ;;
        rename) echo "--force --code-page $changes $files" ;;
        undo) echo "--list -v --verbose" ;;
    esac
    echo "--help"
}

# Sets COMPREPLY to the lines of $1 that begin with $2, each quoted for the shell.
_tagvane_cli_lines() {
    local line
    COMPREPLY=()
    while IFS= read -r line; do
        [[ -n "$line" && "$line" == "$2"* ]] && COMPREPLY+=("$(printf '%q' "$line")")
    done <<< "$1"
}

_tagvane_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n = || return
    else
        cur="${COMP_WORDS[COMP_CWORD]}"
        prev="${COMP_WORDS[COMP_CWORD-1]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    local program="${words[0]}"
    local commands="info tag write remove rename undo genres help"

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local command="${words[1]}"

    case "$prev" in
        --genre)
            _tagvane_cli_lines "$(command "$program" genres 2>/dev/null | cut -f2)" "$cur"
            return ;;
        --clear)
            # A comma-separated list: complete the field after the last comma.
            local done="" part="$cur"
            if [[ "$cur" == *,* ]]; then
                done="${cur%,*},"
                part="${cur##*,}"
            fi
            COMPREPLY=($(compgen -P "$done" -W "title artist album year comment genre track" -- "$part"))
            compopt -o nospace 2>/dev/null
            return ;;
        --track)
            COMPREPLY=($(compgen -W "- $(seq 1 30)" -- "$cur"))
            return ;;
        --code-page)
            # The names the command's help lists on the line after "--code-page NAME".
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(command "$program" "$command" --help 2>/dev/null |
                sed -n '/^--code-page NAME/{n;p;}' | tr -d ' .' | tr ',' '\n')" -- "$cur"))
            return ;;
        --files-from | --from-json | --from-csv)
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
            [[ "-" == "$cur"* ]] && COMPREPLY+=("-")
            return ;;
        --title | --artist | --album | --year | --comment | --jobs | --format | --from-name | --number-tracks)
            return ;;
    esac

    case "$command" in
        help)
            ((cword == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return ;;
        genres)
            return ;;
        undo)
            if [[ "$cur" == -* ]]; then
                COMPREPLY=($(compgen -W "$(_tagvane_cli_options undo)" -- "$cur"))
            elif [[ " ${words[*]} " != *" --list "* ]]; then  # --list takes no run
                _tagvane_cli_lines "$(command "$program" undo --list 2>/dev/null | cut -f1)" "$cur"
            fi
            return ;;
    esac

    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$(_tagvane_cli_options "$command")" -- "$cur"))
        return
    fi
    if [[ "$command" == rename && "$cur" == *%* ]]; then
        # A key of the pattern: the text so far, then each key.
        local before="${cur%\%*}"
        COMPREPLY=($(compgen -P "$before" -W "%{title} %{artist} %{album} %{year} %{track} %{track:02} %{comment} %{genre}" -- "%${cur##*%}"))
        compopt -o nospace 2>/dev/null
        return
    fi
    # Files: MP3 files and folders (any file after --force); names may hold spaces.
    local force=0
    [[ " ${words[*]} " == *" --force "* ]] && force=1
    local IFS=$'\n'
    if ((force)); then
        COMPREPLY=($(compgen -f -- "$cur"))
    else
        COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.@([mM][pP]3)' -- "$cur"))
    fi
    compopt -o filenames 2>/dev/null
}

complete -F _tagvane_cli tagvane-cli
