# SPDX-License-Identifier: MIT
# fish completion for kaldorex(1): the options; for --drive the letters mapped
# by KALDOREX_DRIVE_<L> in the environment; for --home the directories under
# the root of the drive (the one given by --drive, else the current one).

# The letters with a non-empty KALDOREX_DRIVE_<L> in the environment, upper case.
function __kaldorex_mapped_letters
    for name in (set --names --export | string match -r '^KALDOREX_DRIVE_[A-Za-z]$')
        test -n "$$name"; and string upper -- (string sub -s 16 -- $name)
    end | sort -u
end

# The host directory of drive $argv[1] (a letter, or a drive spec such as "d:").
function __kaldorex_root
    set -l letter (string sub -l 1 -- "$argv[1]")
    for name in KALDOREX_DRIVE_(string upper -- $letter) KALDOREX_DRIVE_(string lower -- $letter)
        if set -q $name; and test -n "$$name"
            echo $$name
            return 0
        end
    end
    if test (string upper -- "$letter") = C; and test -z "$(__kaldorex_mapped_letters)"
        echo /
        return 0
    end
    return 1
end

# The current drive: the mapped one whose directory holds the working directory
# (the deepest), else the first letter mapped to a directory; C when nothing is.
function __kaldorex_current_drive
    set -l here (realpath .)
    set -l best
    set -l depth -1
    set -l first
    for letter in (__kaldorex_mapped_letters)
        set -l root (__kaldorex_root $letter)
        test -d "$root"; or continue
        test -n "$first"; or set first $letter
        set root (string replace -r '/$' '' -- (realpath $root))
        if test "$here" = "$root"; or string match -q -- "$root/*" $here
            if test (string length -- "$root") -gt $depth
                set best $letter
                set depth (string length -- "$root")
            end
        end
    end
    test -n "$best"; or set best $first
    test -n "$best"; or set best C
    echo $best
end

# The letters whose directory exists, as "C:"; C: alone when nothing is mapped.
function __kaldorex_drives
    set -l letters (__kaldorex_mapped_letters)
    test -n "$letters"; or set letters C
    for letter in $letters
        test -d (__kaldorex_root $letter); and echo $letter:
    end
end

# The directories under the drive's root that start with the word, relative to the root.
function __kaldorex_homes
    set -l drive
    set -l words (commandline -opc)
    for i in (seq (count $words))
        switch $words[$i]
            case --drive
                set drive $words[(math $i + 1)]
            case '--drive=*'
                set drive (string replace -- --drive= '' $words[$i])
        end
    end
    test -n "$drive"; or set drive (__kaldorex_current_drive)
    set -l root (__kaldorex_root $drive); or return 0
    set root (string replace -r '/$' '' -- $root)
    set -l word (string replace -r -- '^--home=' '' (commandline -ct))
    for dir in $root/$word*/
        string replace -- "$root/" '' $dir
    end
end

# Nothing after "--": the program takes no operands.
function __kaldorex_options_open
    not contains -- -- (commandline -opc)
end

complete -c kaldorex -f
# The option and its description on one line, its values (without the
# option's description repeated against each) on another.
complete -c kaldorex -n __kaldorex_options_open -l home -x -a '(__kaldorex_homes)'
complete -c kaldorex -n __kaldorex_options_open -l home -x -d 'answer the home directory question'
complete -c kaldorex -n __kaldorex_options_open -l drive -x -a '(__kaldorex_drives)'
complete -c kaldorex -n __kaldorex_options_open -l drive -x -d 'answer the drive question'
complete -c kaldorex -n __kaldorex_options_open -s h -l help -d 'show the usage text and exit'
complete -c kaldorex -n __kaldorex_options_open -l version -d 'show the version and exit'
