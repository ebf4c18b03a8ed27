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
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--check --json --waybar --status --i3blocks --polybar --snapshot
            --verbose --help --version -v -h' -- "$cur"))
    fi
}

complete -F _tarvenix tarvenix
