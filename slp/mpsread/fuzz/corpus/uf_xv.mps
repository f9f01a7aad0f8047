NAME t
ROWS
 N obj
 L r1
 G r2
COLUMNS
    x r1 1
    y r1 = f ( x , VORLASTR=abc ) + arr * 2
    y r2 = SIN ( x ) / ( 1 + y ^ 2 )
    = r2 = MV ( r1 ) + x ** 2
RHS
    RHS r1 10
BOUNDS
 FX BND = 1
SLPDATA
 UF f = = ext ( DOUBLE , INTEGER , CHAR ) VORLAIRT = lib = item = tpl
 UF g ( NULL ) XLF
 CV S a hello world
 XV arr x = name1 = = x * y
 XV arr = = 2.5
 XV arr = = = y + 1
 XV arr 3 , 4
 DC r2 = x - 2
 DC r1 4
 TM TOL x 1e-4
 RS TOL y 0x3f50624dd2f1a9fc
 EX z 2
 GR x 0.5
ENDATA
