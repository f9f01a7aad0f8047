NAME          lin
ROWS
 N  cost
 G  demand
 L  cap1
COLUMNS
    a         cost                 3   demand               1
    b         cost                 2   demand               1
    b         cap1                 1
RHS
    RHS00001  demand              10   cap1                 6
BOUNDS
 UP BOUND001  a                    4
ENDATA