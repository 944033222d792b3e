for {set i 1} {$i <= 300000} {incr i} {
    set t "abc$i"
    set n [string length $t]
    set m [string range $t 1 3]
    set p [expr {[string first "c" $t] + 1}]
    set u [string toupper $t]
}
puts "t=\"$t\""
puts "n=$n"
puts "m=\"$m\""
puts "p=$p"
puts "u=\"$u\""
