#!/usr/bin/env bash
# Golden bytes through the command line (the refused options are in tools/tests).
set -u
bin=$1
falhas=0

confere() {  # name, expected hex, then the command's arguments; input on stdin
  local nome=$1 esperado=$2
  shift 2
  local obtido
  obtido=$("$bin" "$@" | od -An -tx1 -v | tr -d ' \n')
  if [ "$obtido" != "$esperado" ]; then
    echo "FAIL $nome: got $obtido, expected $esperado"
    falhas=$((falhas + 1))
  fi
}

# "Ação" in UTF-8, a rule of 4 columns, a cut after 1 feed: plain text, accent strip.
printf 'A\xc3\xa7\xc3\xa3o\r\n</linha_simples>\n</corte_total>' |
  confere accents 4163616f0a2d2d2d2d0a200a0a --code-page 0 --columns 4 --feed 1
# Code page 850: ç is 87.
printf '\xc3\xa7' | confere cp850 870a --code-page 2
# Tags left as text.
printf '<e>x</e>\n' | confere no-tags 3c653e783c2f653e0a --no-tags
# Barcode data printed as text by the plain model.
printf '<ean13>789-1</ean13>\n' | confere barcode 3030303030303030373839310a

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'abc\n' | "$bin" --port "$dir/saida.txt" >"$dir/stdout"
if [ "$(cat "$dir/saida.txt")" != abc ] || [ -s "$dir/stdout" ]; then
  echo "FAIL --port: the bytes must go to the port only"
  falhas=$((falhas + 1))
fi

[ "$falhas" = 0 ] && echo "receipt-render: all checks passed"
exit "$falhas"
