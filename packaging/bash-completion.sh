# shellcheck shell=bash
# Bash completion for quillmere-veilpane, installed as
# share/bash-completion/completions/quillmere-veilpane and loaded by
# bash-completion when the command is first completed: the options, on or off
# after --autostart, and picture files (by the names of the formats the
# program reads) and folders for the pictures to open.

_quillmere_veilpane() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --autostart)
      mapfile -t COMPREPLY < <(compgen -W 'on off' -- "$cur")
      return
      ;;
  esac
  # The value of some other --option=value: nothing to offer.
  $split && return

  local i options=1
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      # They end the program, or take no pictures.
      -h | --help | '-?' | -v | --version | --autostart | --autostart=* | --paste | --capture | --toggle) return ;;
      # Every word after -- is a picture.
      --) options=0 ;;
    esac
  done
  if ((options)) && [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--help --version --autostart --paste --capture --toggle' -- "$cur")
    return
  fi
  _filedir '@(jpg|jpeg|png|gif|bmp|tif|tiff|webp|ico|cur|icns|pbm|pgm|ppm|pnm|wbmp|xpm)'
}
complete -F _quillmere_veilpane quillmere-veilpane
