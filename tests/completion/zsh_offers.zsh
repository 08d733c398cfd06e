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
# Tab completes, then says so: the keys after it are typed only once the
# completion is over, never read ahead of it.
zpty -w z "zstyle ':completion:*' menu no; unsetopt BEEP LIST_AMBIGUOUS"
zpty -w z 'kx-tab() { zle complete-word; print -r -- $'"'"'\n'"'"'CO""MPLETED }; zle -N kx-tab; bindkey "^I" kx-tab'
# The markers are typed split in two, so that the echo of what is typed (by
# the terminal, and again by the line editor) never matches them: only the
# command's output does.
zpty -w z "print -r -- RE''ADY"
zpty -r z out '*READY*'
zpty -n -w z "$line"$'\t'
zpty -r z completed '*COMPLETED*'
zpty -w z $'\C-u'
zpty -w z "print -r -- DO''NE"
zpty -r z out '*DONE*'
print -r -- "$completed" | grep -o '<<[^>]*>>' | sed 's/^<<//; s/>>$//'
zpty -d z
