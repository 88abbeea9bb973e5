NET USE F: \\myserver\apps

REM old server: \\MyServer\

NET USE G: \\MYSERVER\data
