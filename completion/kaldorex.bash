# SPDX-License-Identifier: MIT
# bash completion for kaldorex(1): the options; for --drive the letters mapped
# by KALDOREX_DRIVE_<L> in the environment; for --home the directories under
# the root of the drive (the one given by --drive, else the current one).

# The mapped letters whose directory exists, as "C:"; C: alone when nothing is
# mapped (C: is then the host's root).
_kaldorex_drives() {
  local name letter any=
  for name in $(compgen -e KALDOREX_DRIVE_); do
    letter=${name#KALDOREX_DRIVE_}
    [[ $letter == [A-Za-z] && -n ${!name} ]] || continue
    any=1
    [[ -d ${!name} ]] && printf '%s:\n' "${letter^^}"
  done | sort -u
  [[ -n $(_kaldorex_mapped_letters) ]] || printf 'C:\n'
}

# The host directory of drive $1 (a letter, or a drive spec such as "d:").
_kaldorex_root() {
  local letter=${1:0:1} name
  for name in "KALDOREX_DRIVE_${letter^^}" "KALDOREX_DRIVE_${letter,,}"; do
    [[ -n ${!name-} ]] && { printf '%s\n' "${!name}"; return 0; }
  done
  [[ ${letter^^} == C && -z $(_kaldorex_mapped_letters) ]] && { printf '/\n'; return 0; }
  return 1
}

_kaldorex_mapped_letters() {
  local name
  for name in $(compgen -e KALDOREX_DRIVE_); do
    [[ ${name#KALDOREX_DRIVE_} == [A-Za-z] && -n ${!name} ]] && printf '%s\n' "${name#KALDOREX_DRIVE_}"
  done
}

# The current drive: the mapped one whose directory holds the working directory
# (the deepest), else the first letter mapped to a directory; C when nothing is.
_kaldorex_current_drive() {
  local here letter root best= depth=-1 first=
  here=$(pwd -P)
  for letter in $(_kaldorex_mapped_letters | tr '[:lower:]' '[:upper:]' | sort -u); do
    root=$(cd "$(_kaldorex_root "$letter")" 2>/dev/null && pwd -P) || continue
    [[ -z $first ]] && first=$letter
    root=${root%/}
    if [[ $here == "$root" || $here == "$root"/* ]] && ((${#root} > depth)); then
      best=$letter depth=${#root}
    fi
  done
  printf '%s\n' "${best:-${first:-C}}"
}

# The directories under drive $1's root that start with $2, relative to the root.
_kaldorex_homes() {
  local root dir
  root=$(_kaldorex_root "${1:-$(_kaldorex_current_drive)}") || return 0
  root=${root%/}
  while IFS= read -r dir; do
    printf '%s/\n' "${dir#"$root"/}"
  done < <(compgen -d -- "$root/$2")
}

_kaldorex() {
  local cword=$COMP_CWORD cur=${COMP_WORDS[COMP_CWORD]} prev= drive= i
  ((cword > 0)) && prev=${COMP_WORDS[cword - 1]}
  # bash splits "--drive=C:" at "=": the option is then one or two words back.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((cword > 1)); then
    prev=${COMP_WORDS[cword - 2]}
  fi
  for ((i = 1; i < cword; i++)); do
    case ${COMP_WORDS[i]} in
      --) return 0 ;;  # the options have ended and the program takes no operands
      --drive)
        drive=${COMP_WORDS[i + 1]-}
        [[ $drive == = ]] && drive=${COMP_WORDS[i + 2]-}
        ;;
    esac
  done
  local IFS=$'\n'
  case $prev in
    --drive)
      COMPREPLY=($(compgen -W "$(_kaldorex_drives)" -- "${cur^^}"))
      return 0
      ;;
    --home)
      COMPREPLY=($(_kaldorex_homes "$drive" "$cur"))
      compopt -o nospace 2>/dev/null
      return 0
      ;;
  esac
  COMPREPLY=($(compgen -W $'--home\n--drive\n--help\n-h\n--version\n--' -- "$cur"))
}
complete -F _kaldorex kaldorex
