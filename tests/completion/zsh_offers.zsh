# SPDX-License-Identifier: MIT
# Types the command line $2 and a Tab into an interactive zsh (on a pseudo-
# terminal, with the completions in directory $1) and prints every match the
# completion system was given, one a line.
zmodload zsh/zpty || exit 2
dir=$1 line=$2
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
# Every match passes through compadd: print the ones it adds between markers.
zpty -w z 'compadd() { local -a __got; builtin compadd -A __got "$@"; print -r -- $'"'"'\n'"'"'"<<${(j:>> <<:)__got}>>"; builtin compadd "$@" }'
zpty -w z "zstyle ':completion:*' menu no; unsetopt BEEP LIST_AMBIGUOUS; bindkey '^I' complete-word"
zpty -w z 'print -r -- READY'
zpty -r z out '*READY*'
# The keys are read in order: the completion has run before the line after it.
zpty -n -w z "$line"$'\t'
zpty -w z $'\C-u'
zpty -w z 'print -r -- DONE'
zpty -r z out '*DONE*DONE*'
print -r -- "$out" | grep -o '<<[^>]*>>' | sed 's/^<<//; s/>>$//'
zpty -d z
