#!/usr/bin/env bash
# Shows that scripts/abi-check fails on each change of the binary interface
# it is there to catch, planted one at a time in a scratch copy of the tree:
# a reordered virtual function of a host interface, a field added to a host
# struct, a reordered virtual function of the compass's interface. Then, in
# the copy made a git checkout, that a baseline updated to take a change is
# refused without an entry in CHANGELOG.md and accepted with one.
#   planted-faults.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
# shellcheck source=tests/buildsystem/checks.sh
source "$source_dir/tests/buildsystem/checks.sh"

tree=$work/tree
mkdir "$tree"
# Not logs/ either: scripts/mutation-check keeps its logs in its copy of the
# tree and writes them while this runs (tar fails on a file that grows).
tar -C "$source_dir" --exclude='./build*' --exclude='./.git' --exclude='./fuzz/corpus' \
  --exclude='./logs' -cf - . |
  tar -C "$tree" -xf -
build=$work/build

# plant FILE OLD NEW: replaces the text OLD of FILE (which must hold it once).
plant() {
  python3 - "$tree/$1" "$2" "$3" <<'PY'
import sys
path, old, new = sys.argv[1:4]
text = open(path).read()
if text.count(old) != 1:
    sys.exit(f"{path}: the text to change is not there once; re-target the fault")
open(path, "w").write(text.replace(old, new))
PY
}
check() { (cd "$tree" && LUMO_JOBS=${LUMO_JOBS:-4} scripts/abi-check --build-dir "$build") >"$work/out" 2>&1; }

echo "== the unchanged tree"
if check; then
  echo "passes"
else
  cat "$work/out"
  fail "the unchanged tree does not pass"
fi

faults=(
  "host-virtual-order|host/XALPLMCompass.h|  virtual void FetcherOperation1() = 0;
  /// Sends FetchCommand1(1, 0).
  virtual void FetcherOperation2() = 0;|  virtual void FetcherOperation2() = 0;
  /// Sends FetchCommand1(1, 0).
  virtual void FetcherOperation1() = 0;|FetcherOperation1"
  "host-struct-field|host/XALPLMCompass.h|  float z = 0;  ///< Third coordinate.|  float z = 0;  ///< Third coordinate.
  float w = 0;|XALMathPointf"
  "compass-virtual-order|compass/XALILUMBubbleCompass.h|  virtual HRESULT SetMode(const int& mode) = 0;
  /// Asks the view to be redrawn.
  /// @return S_OK; E_FAIL before InitCompass gave a view.
  virtual HRESULT Refresh() = 0;|  virtual HRESULT Refresh() = 0;
  /// Asks the view to be redrawn.
  /// @return S_OK; E_FAIL before InitCompass gave a view.
  virtual HRESULT SetMode(const int& mode) = 0;|XALILUMBubbleCompass"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r -d '' name file old new mention <<<"$fault" || true
  mention=${mention%$'\n'}
  echo "== $name: $file"
  cp "$tree/$file" "$work/saved"
  plant "$file" "$old" "$new" || { fail "$name could not be planted"; continue; }
  if check; then
    fail "$name: the check passes"
    cat "$work/out"
  elif ! grep -q "abidiff status" "$work/out" || ! grep -qF "$mention" "$work/out"; then
    fail "$name: the check fails, but not with abidiff's report naming $mention"
    cat "$work/out"
  else
    grep -E 'abi-check: .* differs|vtable offset|size changed|type size' "$work/out" | head -4
  fi
  cp "$work/saved" "$tree/$file"
done

echo "== a baseline changed on purpose"
git -C "$tree" init -q
git -C "$tree" -c user.name=check -c user.email=check@localhost add -A
git -C "$tree" -c user.name=check -c user.email=check@localhost commit -qm "the tree"
plant host/XALPLMCompass.h "  float z = 0;  ///< Third coordinate." "  float z = 0;  ///< Third coordinate.
  float w = 0;"
(cd "$tree" && scripts/abi-check --update --build-dir "$build") >"$work/update" 2>&1 ||
  { cat "$work/update"; fail "scripts/abi-check --update failed"; }
git -C "$tree" -c user.name=check -c user.email=check@localhost commit -qam "XALMathPointf gets a w"
if check; then
  fail "a commit that changes the baseline without CHANGELOG.md passes"
else
  grep -F "without an entry in CHANGELOG.md" "$work/out" ||
    { cat "$work/out"; fail "the refusal does not name the missing changelog entry"; }
fi
printf '\n- XALMathPointf has a fourth coordinate, w.\n' >>"$tree/CHANGELOG.md"
git -C "$tree" -c user.name=check -c user.email=check@localhost commit -q --amend -a --no-edit
if check; then
  echo "the same change with its CHANGELOG.md entry passes"
else
  cat "$work/out"
  fail "a baseline change with its CHANGELOG.md entry is refused"
fi

finish "each planted change of the binary interface fails the check"
