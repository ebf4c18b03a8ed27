# bash completion for tarvenix

_tarvenix() {
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}

    if [[ $prev == --snapshot ]]; then
        # The picture to write: folders and PNG files.
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -o plusdirs -f -X '!*.[pP][nN][gG]' -- "$cur"))
        return
    fi
    case $prev in
        --since) COMPREPLY=($(compgen -W '24h 7d 30d' -- "$cur")); return ;;
        --service) COMPREPLY=($(compgen -W 'claude codex' -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W 'csv json' -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--check --json --waybar --status --i3blocks --polybar --snapshot
            --history --since --service --format --verbose --help --version -v -h' -- "$cur"))
    fi
}

complete -F _tarvenix tarvenix
