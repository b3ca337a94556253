#!/usr/bin/env bash
# Seeds of the configuration-store fuzzer: a store file as people write it,
# reformatted by xmllint (also with CRLF line ends and a byte-order mark),
# with comments, CDATA, numbers in every spelling, entries the store keeps
# without reading them, and keys nested near the store's bound.
# usage: seeds_cfgstore.sh DIR
set -euo pipefail
cd "$1"
cat > hand.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kvconfig version="1"><!-- written by hand -->
<key name="HKX"><key name="Panel"><dword name="BaudRate"> 9600 </dword><dword name="Mask">0x1F</dword>
<dword name="Plus">+7</dword><string name="Port">tty<!-- split -->S0</string>
<string name="Data"><![CDATA[a<b&c]]> and more</string><string name="Raw" encoding="hex">0d0a</string>
<string name="Gr&#xFC;&#xDF;e">&#x20AC; 5 &amp; &lt;tag&gt;</string><string name="Empty"/></key>
<key name="Shared"><dword name="Inner">1</dword></key><dword name="shared">2</dword>
<dword name="Negative">-1</dword><gadget name="Odd" colour="red"><part>1</part></gadget></key>
<key name="Orvanta"><key name="PlugIns"><key name="KVAdvAudio"><dword name="Offset">0</dword></key></key></key>
<key name="Pandrake"/><string name="AtTheTop">x</string>
</kvconfig>
XML
xmllint --format hand.xml > formatted.xml
sed 's/$/\r/' formatted.xml > crlf.xml
{ printf '\357\273\277'; cat formatted.xml; } > bom.xml
{
  printf '<kvconfig version="1"><key name="HKX">'
  for i in $(seq 2 70); do printf '<key name="L%d">' "$i"; done
  printf '<dword name="Deep">1</dword>'
  for i in $(seq 2 70); do printf '</key>'; done
  printf '</key></kvconfig>\n'
} > deep.xml
xmllint --noout hand.xml formatted.xml crlf.xml bom.xml deep.xml
