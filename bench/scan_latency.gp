# Draws the benchmark's main table: median scan latency against the size of
# the block list, prepared matcher and straight walk, on log axes.
# gnuplot -e "data='scan_latency.dat'; output='scan_latency.png'" scan_latency.gp
set terminal pngcairo size 800,500 font "sans,11"
set output output
set title "Scan latency against block-list size (one thread, median and p99)"
set logscale xy
set xlabel "block-list entries"
set ylabel "microseconds per scan"
set xrange [500:200000]
set format y "10^{%L}"
set grid xtics ytics mxtics mytics
set key top left
plot data using 1:4 with linespoints lw 2 pt 7 title "straight walk, median", \
     data using 1:5 with lines dt 2 lw 1 title "straight walk, p99", \
     data using 1:2 with linespoints lw 2 pt 5 title "prepared, median", \
     data using 1:3 with lines dt 2 lw 1 title "prepared, p99"
