#!/usr/bin/env bash
# check-package.sh BUILD_DIR VERSION WITH_GUI
# Builds the .deb from an already built folder, then checks it: lintian
# without errors, the expected files, the control fields, the desktop file
# and metainfo, the manual page and completion against the binary's own
# command list, and a run of the unpacked binaries. Installs nothing.
set -euo pipefail
build_dir=$1
version=$2
with_gui=$3

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for binary in src/cli/cryvault-cli $([[ $with_gui == 1 ]] && echo src/app/cryvault); do
  [[ -x $build_dir/$binary ]] || { echo "FAIL: $build_dir/$binary is not built" >&2; exit 1; }
done

echo "== cpack"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/out/cryvault_${version}_${arch}.deb
[[ -f $deb ]] || { ls -l "$work/out"; echo "FAIL: no $(basename "$deb")" >&2; exit 1; }
ok "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

echo "== lintian"
# lintian is run as whoever runs the tests, root included; its verdict is what counts.
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
  ok "lintian: no errors"
else
  fail "lintian reports errors"
fi
grep -E '^[EWI]:' "$work/lintian.log" || true

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/cryvault-cli
  /usr/share/man/man1/cryvault-cli.1.gz
  /usr/share/bash-completion/completions/cryvault-cli
  /usr/share/zsh/vendor-completions/_cryvault-cli
  /usr/share/doc/cryvault/copyright
  /usr/share/doc/cryvault/changelog.gz
)
if [[ $with_gui == 1 ]]; then
  expected+=(
    /usr/bin/cryvault
    /usr/share/man/man1/cryvault.1.gz
    /usr/share/applications/org.cryvault.Cryvault.desktop
    /usr/share/metainfo/org.cryvault.Cryvault.metainfo.xml
    /usr/share/mime/packages/cryvault.xml
    /usr/share/icons/hicolor/scalable/apps/cryvault.svg
    /usr/share/icons/hicolor/48x48/apps/cryvault.png
    /usr/share/icons/hicolor/256x256/apps/cryvault.png
    /usr/share/cryvault/icons/cryvault.png
    /usr/share/cryvault/Styles/Dark.qss
    /usr/share/cryvault/Styles/WedgewoodLight.qss
    /usr/share/cryvault/help/about.html
    /usr/share/cryvault/help/tips-6.html
    /usr/share/cryvault/translations/cryvault_de.qm
  )
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
# Nothing may land outside /usr (no /usr/local, no build paths).
if grep -vE '^/(usr(/(bin|share)(/.*)?)?/?)?$' "$work/contents"; then
  fail "files outside /usr/bin and /usr/share"
fi
ok "contents checked (${#expected[@]} expected paths)"

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == cryvault ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', the project says $version"
[[ $(field Recommends) == *rclone* ]] || fail "rclone is not recommended: '$(field Recommends)'"
[[ $(field Depends) == *libc6* && $(field Depends) == *libqt6core6* ]] \
  || fail "Depends lacks the computed library dependencies: '$(field Depends)'"
if [[ $with_gui == 1 ]]; then
  [[ $(field Depends) == *libqt6widgets6* && $(field Depends) == *qt6-qpa-plugins* && $(field Depends) == *qt6-image-formats-plugins* ]] \
    || fail "Depends lacks what the window needs: '$(field Depends)'"
fi
ok "control: $(field Package) $(field Version); Depends: $(field Depends)"

echo "== unpacked tree"
root=$work/root
dpkg-deb -x "$deb" "$root"
cli=$root/usr/bin/cryvault-cli
[[ $("$cli" --version) == "cryvault-cli $version" ]] || fail "--version prints '$("$cli" --version)'"
key=0123456789abcdef
plain='Grüße from the package: 123'
for mode in cbc ctr; do
  cipher=$("$cli" aes encrypt --mode "$mode" --key "$key" --text "$plain")
  back=$("$cli" aes decrypt --mode "$mode" --key "$key" --text "$cipher")
  [[ $back == "$plain" ]] || fail "aes $mode round trip gave '$back'"
  [[ $cipher != "$plain" && $cipher =~ ^[0-9A-F]+$ ]] || fail "aes $mode cipher text '$cipher'"
done
# A wrong key must fail for certain: an AES-CBC text only sometimes ends in
# bad padding under a wrong key, a GCM tag never matches.
sealed=$("$cli" gcm encrypt --keylen 128 --key "$key" --text "$plain")
back=$("$cli" gcm decrypt --keylen 128 --key "$key" --text "$sealed")
[[ $back == "$plain" ]] || fail "gcm round trip gave '$back'"
if "$cli" gcm decrypt --keylen 128 --key wrongwrongwrong! --text "$sealed" >/dev/null 2>&1; then
  status=0
else
  status=$?
fi
[[ $status == 3 ]] || fail "a wrong GCM key exits $status, not 3"
ok "cryvault-cli runs from the unpacked tree"

commands=$("$cli" --help | awk '/^commands:/ {on = 1; next} on && NF {print $1} /^$/ && on {on = 0}')
[[ -n $commands ]] || fail "no commands in cryvault-cli --help"

echo "== manual page"
man_text=$(MANWIDTH=100 man -l "$root/usr/share/man/man1/cryvault-cli.1.gz" 2>/dev/null | col -b)
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
           "$root/usr/share/man/man1/cryvault-cli.1.gz" 2>&1 >/dev/null || true)
[[ -z $warnings ]] || fail "the manual page renders with warnings: $warnings"
for command in $commands; do
  grep -qE "^   $command( |,|$)" <<<"$man_text" || fail "the manual page has no section for '$command'"
done
for verb in "rsa import" "rsa export" "package make" "package open" "EXIT STATUS" "EXAMPLES" "--version"; do
  grep -qF -- "$verb" <<<"$man_text" || fail "the manual page does not mention '$verb'"
done
ok "manual page covers: $(echo $commands)"

echo "== bash completion"
completion=$root/usr/share/bash-completion/completions/cryvault-cli
complete_line() {
  # complete_line WORD...: what Tab offers after the words (the last one is
  # the word being completed).
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=(cryvault-cli "$@")
    COMP_CWORD=$(($# ))
    COMP_LINE="cryvault-cli $*"
    COMP_POINT=${#COMP_LINE}
    _cryvault_cli cryvault-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
  ' bash "$completion" "$@"
}
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  while IFS='|' read -r words expected_reply; do
    read -ra args <<<"$words"
    [[ $words == *' ' ]] && args+=("")
    got=$(complete_line "${args[@]}")
    [[ ${got% } == "$expected_reply" ]] || fail "completing '$words' offers '$got', not '$expected_reply'"
  done <<'CASES'
sa|salsa
aes |--help decrypt encrypt
aes encrypt --mode |cbc ctr ecb ofb
speck encrypt --mode |cbc ecb ofb
gcm decrypt --keyl|--keylen
salsa encrypt --keylen |128 256
rsa sign --scheme |pss v15
rsa encrypt --scheme |oaep v15
rsa keygen --bits |2048 3072 4096
sha3 hash --bits |224 256 384 512
convert --to base|base32 base64 base64url
cloud upload --service |box dropbox gdrive onedrive
random --format |base32 base64 base64url hexa raw
package |--help make open
CASES
  for command in $commands; do
    [[ " $(complete_line "") " == *" $command "* ]] || fail "completion does not offer '$command'"
  done
  ok "bash completion"
else
  fail "bash-completion is not installed"
fi
echo "== zsh completion"
zsh_completion=$root/usr/share/zsh/vendor-completions/_cryvault-cli
zsh_complete() {
  # What the completion function hands to zsh after the words (the last
  # one, being completed, is empty), with zsh's adders standing in as
  # printers; zsh itself would then filter by the typed prefix.
  zsh -f -c '
    compadd() { [[ $1 == -- ]] && shift; print -rl -- "$@"; }
    _describe() { print -rl -- ${${(P)4}%%:*}; }
    _files() { print -r -- "<files$*>"; }
    _hosts() { print -r -- "<hosts>"; }
    file=$1; shift
    words=(cryvault-cli "$@")
    CURRENT=$#words
    source $file
  ' zsh "$zsh_completion" "$@" | sort | tr "\n" " "
}
if command -v zsh >/dev/null; then
  zsh -n "$zsh_completion" || fail "zsh completion does not parse"
  while IFS='|' read -r words expected_reply; do
    read -ra args <<<"$words"
    got=$(zsh_complete "${args[@]}" "")
    [[ ${got% } == "$expected_reply" ]] || fail "zsh: completing '$words ' offers '$got', not '$expected_reply'"
  done <<'CASES'
aes encrypt --mode|cbc ctr ecb ofb
rsa|--help decrypt encrypt export import keygen sign verify
rsa verify --scheme|pss v15
package open --to|<files-/>
convert --to|base32 base64 base64url hexa
lan send --to|<hosts>
sha3 hash|--bits --format --in --nouni --out --progress --text --text-file --version --xof
CASES
  for command in $commands; do
    [[ " $(zsh_complete "") " == *" $command "* ]] || fail "zsh completion does not offer '$command'"
  done
  ok "zsh completion"
else
  fail "zsh is not installed"
fi

if [[ $with_gui == 1 ]]; then
  echo "== desktop integration"
  desktop=$root/usr/share/applications/org.cryvault.Cryvault.desktop
  complaints=$(desktop-file-validate "$desktop" 2>&1 | grep -v ': hint: ' || true)
  [[ -z $complaints ]] || fail "desktop-file-validate: $complaints"
  grep -qx 'GenericName=File encryption' "$desktop" || fail "GenericName"
  grep -qx 'Categories=Utility;Security;' "$desktop" || fail "Categories"
  grep -qx 'Icon=cryvault' "$desktop" || fail "Icon"
  grep -qx 'Exec=cryvault %F' "$desktop" || fail "Exec"
  grep -qx 'Exec=cryvault --encrypt %F' "$desktop" || fail "the Encrypt action's Exec"
  grep -qx 'Name=Encrypt with Cryvault' "$desktop" || fail "the Encrypt action's name"
  # Every MIME type the entry opens is one the package installs.
  mime_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' ')
  [[ -n ${mime_types// /} ]] || fail "the desktop entry declares no MIME type"
  for type in $mime_types; do
    grep -qF "type=\"$type\"" "$root/usr/share/mime/packages/cryvault.xml" \
      || fail "the desktop entry opens $type, which the package's MIME file does not define"
  done
  metainfo=$root/usr/share/metainfo/org.cryvault.Cryvault.metainfo.xml
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
  newest=$(grep -oE '<release version="[^"]+"' "$metainfo" | head -1 | cut -d'"' -f2)
  [[ $newest == "$version" ]] || fail "the metainfo's newest release is $newest, the package is $version"
  # Every screenshot the metainfo names is in the repository.
  repo=$(cd "$(dirname "$0")/../.." && pwd)
  while read -r shot; do
    [[ -f $repo/$shot ]] || fail "the screenshot $shot is not in the repository"
  done < <(grep -oE 'packaging/screenshots/[^<]+' "$metainfo")
  grep -qE 'packaging/screenshots/' "$metainfo" || fail "the metainfo names no screenshot"
  xmllint --noout "$root/usr/share/mime/packages/cryvault.xml" || fail "the MIME type file is not XML"
  for size in 16 24 32 48 64 128 256 512; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/cryvault.png
    [[ $(file -b "$png" 2>/dev/null || echo missing) == "PNG image data, $size x $size,"* ]] \
      || fail "icon ${size}x${size}: $(file -b "$png" 2>/dev/null)"
  done
  ok "desktop file, metainfo, MIME type and icons"

  echo "== the window starts from the unpacked tree"
  start=$work/start
  mkdir -p "$start"
  if (cd "$start" && QT_QPA_PLATFORM=offscreen timeout 10 "$root/usr/bin/cryvault" >"$work/app.log" 2>&1); then
    status=0
  else
    status=$?
  fi
  # 124: still running when the time was up, which is what a window does.
  [[ $status == 124 ]] || { cat "$work/app.log"; fail "cryvault ended with status $status"; }
  [[ -d $start/RecvFiles ]] || fail "cryvault did not set up its start folder"
  ok "cryvault starts"

  echo "== a second start hands its file to the first"
  # A folder of its own: the options file appears only once the first
  # window listens, so waiting for it cannot race a window of the step above.
  start=$work/start-twice
  mkdir -p "$start"
  printf 'to encrypt' >"$start/note.txt"
  (cd "$start" && QT_QPA_PLATFORM=offscreen exec "$root/usr/bin/cryvault" >"$work/first.log" 2>&1) &
  first=$!
  for _ in $(seq 100); do [[ -f $start/Options.cds ]] && break; sleep 0.1; done
  if (cd "$start" && QT_QPA_PLATFORM=offscreen timeout 20 "$root/usr/bin/cryvault" note.txt >"$work/second.log" 2>&1); then
    status=0
  else
    status=$?
  fi
  [[ $status == 0 ]] || { cat "$work/second.log"; fail "the second start ended with status $status"; }
  kill -0 "$first" 2>/dev/null || fail "the first window ended"
  kill "$first" 2>/dev/null || true
  wait "$first" 2>/dev/null || true
  ok "a second start in the same folder hands over and ends"
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all package checks passed"
