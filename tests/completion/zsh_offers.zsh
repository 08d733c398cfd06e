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
# The markers are typed split in two, so that the echo of what is typed (by
# the terminal, and again by the line editor) never matches them: only the
# command's output does.
zpty -w z "print -r -- RE''ADY"
zpty -r z out '*READY*'
# The keys are read in order: the completion has run before the line after it.
zpty -n -w z "$line"$'\t'
zpty -w z $'\C-u'
zpty -w z "print -r -- DO''NE"
zpty -r z out '*DONE*'
print -r -- "$out" | grep -o '<<[^>]*>>' | sed 's/^<<//; s/>>$//'
zpty -d z
