# fish completion for radioctl: its commands, each command's options, the ports radioctl itself
# lists, the bit rates and parities, and profile files.

# Whether the command word (the first after radioctl) is one of the arguments; with none, that
# no command has been given yet.
function __radioctl_command
    set -l words (commandline -opc)
    if test (count $argv) -eq 0
        test (count $words) -eq 1
    else
        test (count $words) -ge 2; and contains -- $words[2] $argv
    end
end

# The port names radioctl lists (the first field of each line of "radioctl ports").
function __radioctl_ports
    set -l words (commandline -opc)
    $words[1] ports 2>/dev/null | string split -f1 \t
end

# Files with the suffix (any case) and folders; any file where no file has the suffix.
function __radioctl_files
    set -l token (commandline -ct)
    set -l all (__fish_complete_path $token | string split -f1 \t)
    set -l files
    for name in $all
        if string match -qi -- "*$argv[1]" $name
            set -a files $name
        end
    end
    if test (count $files) -eq 0
        printf '%s\n' $all
    else
        printf '%s\n' $files
        for name in $all
            string match -q -- '*/' $name; and echo $name
        end
    end
end

# The settings of "set" as key=, and after "key=" each value that setting takes where they are
# few (channel and frame-head take a number), as key=value.
function __radioctl_settings
    set -l token (commandline -ct)
    if not string match -q -- '*=*' $token
        printf '%s\n' channel= power= air-rate= mode= frame-head= serial=
        return
    end
    set -l key (string split -m1 = -- $token)[1]
    set -l rates 1200 2400 4800 9600 19200 38400
    set -l values
    switch $key
        case power
            set values 1 2 3 4 0DB 5DB 10DB 15DB
        case air-rate
            set values $rates
        case mode
            set values transparent frame-head
        case serial
            for rate in $rates
                set -a values $rate,none $rate,odd $rate,even
            end
    end
    for value in $values
        echo $key=$value
    end
end

set -l radio detect get set read-table write-table apply check export rssi carrier

complete -c radioctl -f
complete -c radioctl -n __radioctl_command -a ports -d 'List the serial ports'
complete -c radioctl -n __radioctl_command -a detect -d "Find the radio's bit rate and parity"
complete -c radioctl -n __radioctl_command -a get -d 'Read the channel, power and air rate'
complete -c radioctl -n __radioctl_command -a set -d 'Set values and read them back'
complete -c radioctl -n __radioctl_command -a read-table -d 'Read the 32 channel frequency pairs'
complete -c radioctl -n __radioctl_command -a write-table -d 'Write a table file to the radio'
complete -c radioctl -n __radioctl_command -a apply -d 'Set a radio up from a profile'
complete -c radioctl -n __radioctl_command -a check -d 'Compare a radio with a profile'
complete -c radioctl -n __radioctl_command -a export -d 'Save the radio as a profile'
complete -c radioctl -n __radioctl_command -a records -d 'Read the record back'
complete -c radioctl -n __radioctl_command -a rssi -d 'Watch the signal level the radio receives'
complete -c radioctl -n __radioctl_command -a carrier -d 'Transmit a carrier for a test (at most 60 s)'
complete -c radioctl -n __radioctl_command -a help -d 'Show the help'
complete -c radioctl -n __radioctl_command -s v -l version -d 'Show the version'

complete -c radioctl -s h -l help -d 'Show the help'
complete -c radioctl -n "__radioctl_command ports records $radio" -l json \
    -d 'Print the result as JSON'
complete -c radioctl -n "__radioctl_command $radio" -s p -l port -x -a '(__radioctl_ports)' \
    -d 'The serial port (default RADIOCTL_PORT)'
complete -c radioctl -n "__radioctl_command $radio" -s b -l baud -x \
    -a '1200 2400 4800 9600 19200 38400' -d "The radio's bit rate"
complete -c radioctl -n "__radioctl_command $radio" -l parity -x -a 'none odd even' \
    -d "The radio's parity"
complete -c radioctl -n "__radioctl_command $radio" -s t -l timeout -x \
    -d 'How long each answer is waited for (ms)'
complete -c radioctl -n "__radioctl_command $radio" -l pace -x \
    -d 'Keep the line quiet this long before each command (ms)'
complete -c radioctl -n "__radioctl_command $radio" -l trace \
    -d 'List every frame sent and received on the standard error'

complete -c radioctl -n '__radioctl_command get' -a 'channel power air-rate all'
complete -c radioctl -n '__radioctl_command set' -a '(__radioctl_settings)'
complete -c radioctl -n '__radioctl_command read-table' -s o -l output -x \
    -a '(__radioctl_files .ini)' -d 'Save to this file'
complete -c radioctl -n '__radioctl_command write-table' -l verify -d 'Read the table back'
complete -c radioctl -n '__radioctl_command write-table apply check' -a '(__radioctl_files .ini)'
complete -c radioctl -n '__radioctl_command apply check export' -l detect \
    -d 'Find the radio first'
complete -c radioctl -n '__radioctl_command apply check records' -l record -x \
    -a '(__radioctl_files .csv)' -d 'Record a row per radio'
complete -c radioctl -n '__radioctl_command apply check' -l ports -r \
    -d 'Every port matching a pattern'
complete -c radioctl -n '__radioctl_command apply check' -l repeat -d 'One radio after another'
complete -c radioctl -n '__radioctl_command apply check' -l ask \
    -d 'Wait for Enter before each radio'
complete -c radioctl -n '__radioctl_command export' -s o -l output -x \
    -a '(__radioctl_files .ini)' -d 'The profile to write'
complete -c radioctl -n '__radioctl_command apply check' -l unit-serial -x \
    -d "The unit's serial from its label"
complete -c radioctl -n '__radioctl_command apply check' -l operator -x -d 'The operator'
complete -c radioctl -n '__radioctl_command apply check' -l station -x -d 'The station'
complete -c radioctl -n '__radioctl_command apply check' -l on-result -r \
    -d 'Run this program after each radio'
complete -c radioctl -n '__radioctl_command records' -l unit -x -d "A unit's history"
complete -c radioctl -n '__radioctl_command records' -l yield -d 'First-pass yield'
complete -c radioctl -n '__radioctl_command records' -l export -d 'The rows as CSV'
complete -c radioctl -n '__radioctl_command records' -l from -x -d 'From this day'
complete -c radioctl -n '__radioctl_command records' -l to -x -d 'Up to this day'
complete -c radioctl -n '__radioctl_command records' -l flush -d 'Send the spooled rows'
complete -c radioctl -n '__radioctl_command rssi carrier' -l for -x -d 'How many seconds'
