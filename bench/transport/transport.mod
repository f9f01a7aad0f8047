/* The n x n transport problem of transport.vrl in GMPL, the same data
   formulas; N comes from a data section. Generated and written as an LP
   file (glpsol --check --wlp), or solved (glpsol -m). */
param N, integer, > 0;
set I := 1..N;
set J := 1..N;
param s{i in I} := 1000 + (i * 37) mod 101;
param d{j in J} := 900 + (j * 53) mod 97;
param c{i in I, j in J} := 1 + (i * 7 + j * 13) mod 89;
var x{i in I, j in J} >= 0;
minimize Cost: sum{i in I, j in J} c[i,j] * x[i,j];
s.t. Supply{i in I}: sum{j in J} x[i,j] <= s[i];
s.t. Demand{j in J}: sum{i in I} x[i,j] >= d[j];
solve;
printf "objective %.10g\n", Cost;
end;
