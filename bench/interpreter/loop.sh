# The same loop as loop.scr, for bash and dash; the count is the first
# argument (default 1000000).
n=${1:-1000000}
i=0
while [ "$i" -lt "$n" ]; do
  i=$((i + 1))
done
