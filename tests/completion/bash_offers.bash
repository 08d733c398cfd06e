# SPDX-License-Identifier: MIT
# Loads the bash completion $1 and prints what it offers for the command line
# $2 (words split at blanks; a trailing blank starts an empty word).
source "$1"
read -ra COMP_WORDS <<<"$2"
[[ $2 == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$2
COMP_POINT=${#2}
_kaldorex
printf '%s\n' "${COMPREPLY[@]}"
