NAME          slpfix
ROWS
 N  obj
 L  r1
 E  r2
 G  r3
COLUMNS
    x         obj       1.0          r1        1.0
    x         r2        =  y ^ 2 + LN ( x )
    y         r1        1.0
    y         r3        = x * y
    z         r3        1.0
    z         r2        = x*y + w * 2
RHS
    RHS00001  r1        10           r2        4
BOUNDS
 UP BOUND001  x         5
SLPDATA
 UF myf      = ext ( DOUBLE , DOUBLE ) DLLC = mylib
 CV CVSET1    a         10
 CV CVSET2    b         20
 XV arr       x
 XV arr       = tagname
 XV arr       x 1.5 , 3
 DC r3        2 = x - 1
 EC r1
 WT r2        3.5
 WT r3
 IV IVSET1    x         2.5
 IV IVSET2    y         7
 IV IVSET2    w         = x + 1
 DR x         r1        0 5
 DL x         5
 SB SBSET1    y         0.5
 TC TOLSET1   x         0.001
 TA TOLSET1   x         0.002
 TC TOLSET1   y         0.001
 TA TOLSET1   y         0.002
 RC TOLSET1   z         0.01
 GR           y         2.5
 SW           x         1
 CC x         y
ENDATA