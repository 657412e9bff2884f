# help2man takes a usage's further forms only from lines "  or: PROGRAM ...":
# the usage block of --help is rewritten so, each form on one line.
# Everything after the first blank line passes unchanged.
BEGIN { usage = 1 }
usage && /^$/ { if (held != "") print held; held = ""; usage = 0; print; next }
usage && /^Usage: / { held = $0; next }
usage && /^       [^ ]/ { if (held != "") print held; sub(/^ +/, ""); held = "  or: " $0; next }
usage && /^ +[^ ]/ { sub(/^ +/, " "); held = held $0; next }
usage { if (held != "") print held; held = ""; print; next }
{ print }
END { if (held != "") print held }
