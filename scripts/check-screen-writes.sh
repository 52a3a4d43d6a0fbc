#!/usr/bin/env bash
# Screens never write a record whole: they send a patch of the user's edits
# or an operation the server applies to what it stores. The database's
# whole-record writes (add*/update*/save*/upsert*/delete*/put*/remove*) stay
# for the services' server-side steps, the data layer, seeders and imports.
# This check fails, naming the line, when a screen's own code calls one on
# the database it reads from.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
pattern='\b(db|db_|database|database_|isar_)(\(\))?(\.|->)(add|update|save|upsert|delete|put|remove)[A-Z][A-Za-z]*\('
found=$(grep -rnE "$pattern" src/features src/core/widgets --include='*.cpp' --include='*.h' \
    | grep -E '/screens/|/widgets/' \
    | grep -vE '_test\.cpp:|_bench\.cpp:|test_fixture\.h:|/pos_lan_site\.h:' || true)
if [[ -n "$found" ]]; then
    echo "Écriture d'un enregistrement entier depuis un écran :" >&2
    echo "$found" >&2
    exit 1
fi
echo "Aucun écran n'écrit un enregistrement entier."
