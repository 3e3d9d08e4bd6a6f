# desktop_exec(OUT PROGRAM): PROGRAM as the Exec key of a desktop entry names it,
# in OUT: as it is, or quoted when it holds a character that the entry reserves,
# escaped for the quotes and then for the key's string value; % is doubled.
function(desktop_exec out program)
  string(REPLACE "%" "%%" value "${program}")
  if(value MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    string(REPLACE "\\" "\\\\" value "\"${value}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
