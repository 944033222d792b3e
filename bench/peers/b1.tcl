set s 0
for {set i 1} {$i <= 3000000} {incr i} {
    set s [expr {(($s + $i) * 2) % 7}]
    if {$s > 3} {
        set s [expr {$s - 1}]
    }
}
puts "s=$s"
