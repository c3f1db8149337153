# bash completion for radioctl: its commands, each command's options, the ports radioctl itself
# lists, the bit rates and parities, and profile files.

# The port names radioctl lists (the first field of each line of "radioctl ports").
_radioctl_ports() {
    "$1" ports 2>/dev/null | cut -f1
}

# Files ending in the suffix (any case) and folders; any file where no file has the suffix.
_radioctl_files() {
    local suffix=$1 cur=$2 name
    local -a all=() matching=()
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        all+=("$name")
        if [[ -d $name || ${name,,} == *"$suffix" ]]; then
            matching+=("$name")
        fi
    done < <(compgen -f -- "$cur")
    for name in "${matching[@]}"; do
        if [[ ! -d $name ]]; then
            COMPREPLY=("${matching[@]}")
            return
        fi
    done
    COMPREPLY=("${all[@]}")
}

# The words of the list that begin with cur.
_radioctl_words() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

# The values a setting of "set" takes, where they are few (channel and frame-head take a number).
_radioctl_setting_values() {
    local rates="1200 2400 4800 9600 19200 38400" rate
    case $1 in
        power) echo "1 2 3 4 0DB 5DB 10DB 15DB" ;;
        air-rate) echo "$rates" ;;
        mode) echo "transparent frame-head" ;;
        serial) for rate in $rates; do echo "$rate,none $rate,odd $rate,even"; done ;;
    esac
}

# The options of a command, as its --help lists them.
_radioctl_options() {
    local radio="-h --help -p --port -b --baud --parity -t --timeout --pace --trace --json"
    case $1 in
        ports) echo "-h --help --json" ;;
        detect | get | set) echo "$radio" ;;
        read-table) echo "$radio -o --output" ;;
        write-table) echo "$radio --verify" ;;
        apply | check)
            echo "$radio --ports --detect --record --repeat --ask --unit-serial --operator" \
                "--station --on-result"
            ;;
        export) echo "$radio -o --output --detect" ;;
        records) echo "-h --help --json --record --unit --yield --export --from --to --flush" ;;
        rssi | carrier) echo "$radio --for" ;;
    esac
}

_radioctl() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        _radioctl_words "ports detect get set read-table write-table apply check export records rssi carrier help
                         -h --help -v --version" "$cur"
        return
    fi
    local command=${COMP_WORDS[1]}
    # "--port=tty", "mode=f": bash splits the word at "=", so the option (or the setting) is
    # one word further back, or the word before a bare "=".
    local key=
    if [[ $prev == = ]] && ((COMP_CWORD > 2)); then
        key=${COMP_WORDS[COMP_CWORD - 2]}
        prev=$key
    elif [[ $cur == = ]]; then
        key=$prev
        cur=
    fi
    case $prev in
        -p | --port)
            _radioctl_words "$(_radioctl_ports "${COMP_WORDS[0]}")" "$cur"
            return
            ;;
        -b | --baud)
            _radioctl_words "1200 2400 4800 9600 19200 38400" "$cur"
            return
            ;;
        --parity)
            _radioctl_words "none odd even" "$cur"
            return
            ;;
        -t | --timeout | --pace | --unit-serial | --operator | --station | --unit | --from | --to | --for)
            return
            ;;
        --on-result)
            _radioctl_files "" "$cur"
            return
            ;;
        --record)
            _radioctl_files .csv "$cur"
            return
            ;;
        -o | --output)
            _radioctl_files .ini "$cur"
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        _radioctl_words "$(_radioctl_options "$command")" "$cur"
        return
    fi
    case $command in
        get)
            _radioctl_words "channel power air-rate all" "$cur"
            ;;
        set)
            if [[ -n $key ]]; then
                _radioctl_words "$(_radioctl_setting_values "$key")" "$cur"
            else
                _radioctl_words "channel= power= air-rate= mode= frame-head= serial=" "$cur"
                compopt -o nospace 2>/dev/null
            fi
            ;;
        write-table | apply | check)
            _radioctl_files .ini "$cur"
            ;;
    esac
}

complete -F _radioctl radioctl
