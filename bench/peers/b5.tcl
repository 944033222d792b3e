set n 0
proc add {} {
    global n
    set n [expr {$n + 1}]
}
for {set i 1} {$i <= 6000000} {incr i} {
    add
}
puts "n=$n"
