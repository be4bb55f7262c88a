# Sourced by the scripts that make Wine prefixes: the pristine prefix of a checkout, which the
# test screens' template and the test bundle's fresh prefixes are copied from, and the copy.
#   wine_pristine_prefix ROOT   prints where ROOT's pristine prefix is (ready when PATH.ready is;
#                               ROOT/out/wine-template.lock is held while it is made)
#   copy_wine_prefix FROM TO    makes TO a prefix of its own with FROM's contents

wine_pristine_prefix() { echo "$1/out/wine-pristine"; }

# The large files that Wine only reads (its DLLs and programs) are hard links; the registry and
# the update stamp, which Wine writes in place, are copies of their own. A copy takes a tenth of a
# second where a new prefix takes seven.
copy_wine_prefix() {
  local from=$1 to=$2 file
  rm -rf "$to"
  cp -al "$from" "$to"
  for file in "$to"/*.reg "$to/.update-timestamp"; do
    [ -f "$file" ] && cp --remove-destination "$from/${file#"$to"/}" "$file"
  done
  return 0
}
