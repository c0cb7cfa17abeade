#!/bin/sh
# Usage: wait-for-jack.sh NAME PID [SECONDS]
# Waits until the JACK server NAME (process PID) takes clients. jack_wait -w
# gives up at once when its client reaches a server still setting up (status
# 0x21 on a busy machine), so this asks again until the server answers
# "running", its process has gone, or SECONDS (default 60) have passed.
set -u
name=$1
pid=$2
limit=${3:-60}
start=$(date +%s)
while kill -0 "$pid" 2>/dev/null; do
    if [ "$(jack_wait -c -s "$name" 2>/dev/null)" = running ]; then
        exit 0
    fi
    if [ $(( $(date +%s) - start )) -ge "$limit" ]; then
        echo "wait-for-jack: $name did not take clients within $limit s" >&2
        exit 1
    fi
    sleep 0.2 # how often to ask
done
echo "wait-for-jack: the server $name ended before it took clients" >&2
exit 1
