-- wrk: accepted commands that change the layout, in turn: the panel count
-- and the scope type of the first panel, each new every time.
local paths = {
  "/korvanecmd?setscopenumber=&key=4",
  "/korvanecmd?setscope=&x=0&y=0&key=vector",
  "/korvanecmd?setscopenumber=&key=6",
  "/korvanecmd?setscope=&x=0&y=0&key=waveform",
}
local i = 0
request = function()
  i = i + 1
  return wrk.format("GET", paths[i % #paths + 1])
end
