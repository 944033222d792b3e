set a [lrepeat 5000 0]
for {set i 0} {$i <= 4999} {incr i} {
    lset a $i [expr {$i * 7 % 5000}]
}
set sum 0
for {set k 1} {$k <= 1500} {incr k} {
    for {set i 0} {$i <= 4999} {incr i} {
        set sum [expr {$sum + [lindex $a $i]}]
    }
}
puts "sum=$sum"
