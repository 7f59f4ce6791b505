#!/bin/sh
# The desktop's screen chooser, scripted: every call is counted in chooser-calls, and the
# answer is the first line of chooser-answer (an output name; empty means the user declined).
echo called >> "$RIG/chooser-calls"
head -n 1 "$RIG/chooser-answer" 2>/dev/null
