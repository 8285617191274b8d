#!/usr/bin/env bash
# Fills the cache from which scripts/offline-report serves the scripts, the
# stylesheet and the licence texts that Snakemake's report page embeds, so that
# a study report can be made without web access (only the npm registry is
# needed, once). Does nothing when the cache already holds these versions.
#   cache: $BITFIT_REPORT_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/bitfit-report
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${BITFIT_REPORT_CACHE:-${XDG_CACHE_HOME:-$(echo ~)/.cache}/bitfit-report}"
# The versions Snakemake 7.21's report names; tailwind's play script has no npm
# build, so its CSS is built from the same tailwind release and plugins.
packages=(react@18.2.0 react-dom@18.2.0 vega@5.21.0 vega-lite@5.2.0 vega-embed@6.20.8
          tailwindcss@3.0.23 @tailwindcss/forms@0.4.0 @tailwindcss/typography@0.5.2
          heroicons@1.0.6)
wanted="$(printf '%s\n' "${packages[@]}")"
if [ -f "$cache/versions.txt" ] && [ "$(cat "$cache/versions.txt")" = "$wanted" ] \
   && [ -f "$cache/tailwind.js" ]; then
  exit 0
fi
command -v npm >/dev/null || { echo "setup-report.sh: npm is needed (apt-get install npm)" >&2; exit 1; }
mkdir -p "$cache"
rm -f "$cache/versions.txt"
npm install --prefix "$cache/npm" --no-audit --no-fund --ignore-scripts --no-save \
    --loglevel=error "${packages[@]}" >/dev/null
# Tailwind's classes as the report's own components use them.
template="$(/usr/bin/python3 -c 'import os, snakemake.report as r; print(os.path.join(os.path.dirname(r.__file__), "template"))')"
cat > "$cache/tailwind.config.js" <<CONFIG
module.exports = {
  content: ["$template/**/*.{js,jinja2}"],
  plugins: [require("$cache/npm/node_modules/@tailwindcss/forms"),
            require("$cache/npm/node_modules/@tailwindcss/typography")],
};
CONFIG
printf '@tailwind base;\n@tailwind components;\n@tailwind utilities;\n' > "$cache/tailwind.in.css"
BROWSERSLIST_IGNORE_OLD_DATA=1 node "$cache/npm/node_modules/tailwindcss/lib/cli.js" \
    -c "$cache/tailwind.config.js" -i "$cache/tailwind.in.css" -o "$cache/tailwind.css" --minify 2>/dev/null
# The page takes tailwind as a script: one that adds the stylesheet.
node -e '
const fs = require("fs");
const css = JSON.stringify(fs.readFileSync(process.argv[1], "utf8")).replace(/<\//g, "<\\/");
fs.writeFileSync(process.argv[2],
  "(function () { var s = document.createElement(\"style\"); s.textContent = " + css +
  "; document.head.appendChild(s); })();\n");' "$cache/tailwind.css" "$cache/tailwind.js"
printf '%s\n' "$wanted" > "$cache/versions.txt"
echo "setup-report.sh: report resources in $cache"
