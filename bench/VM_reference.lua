-- The reference figures for bench_vm's BM_VmLoop, BM_VmLocalVars and BM_VmIntLocals (the same loop, n
-- a constant), BM_VmSelfVars and BM_VmIntSelf (s and i fields of a table), BM_VmGlobalVars and
-- BM_VmIntGlobals (s and i globals), BM_VmFibCalls and BM_VmCallsArgsLocals: the same loop and the
-- same recursive calls in lua5.4, timed with os.clock, best of several runs. Lua's whole-number
-- constants are integers, so one loop stands for both constant forms. Lua reads a parameter one way
-- only, so fib and the calls also stand for BM_VmFibArgumentVars and BM_VmCallsArgumentVars (the
-- same scripts reading argument0..argument2). Run: lua5.4 bench/VM_reference.lua
local function run(n) local s, i = 0, 0 while i < n do s = s + i*3 - (i % 7); i = i + 1 end return s end
local function runconst() local s, i = 0, 0 while i < 20000000 do s = s + i*3 - (i % 7); i = i + 1 end return s end
local function runfields()
  local self = {s = 0, i = 0}
  while self.i < 20000000 do self.s = self.s + self.i*3 - (self.i % 7); self.i = self.i + 1 end
  return self.s
end
function runglobals()
  gs, gi = 0, 0
  while gi < 20000000 do gs = gs + gi*3 - (gi % 7); gi = gi + 1 end
  return gs
end
local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end
local function f(a, b, c) local x = a * b; local y = x + c; return y - a end
local function runcalls() local s, i = 0, 0 while i < 1000000 do s = s + f(i, 2, 3); i = i + 1 end return s end

local function best(times, f)
  local b = math.huge
  for _ = 1, times do
    local t = os.clock(); f(); local d = os.clock() - t
    if d < b then b = d end
  end
  return b
end

assert(run(20000000) == 599999910000003)
assert(fib(25) == 75025)
assert(runcalls() == 1000000 * 999999 / 2 + 3000000)
local loop = best(5, function() run(20000000) end)
local calls = best(20, function() fib(25) end)
local locals = best(5, runconst)
local fields = best(5, runfields)
local globals = best(5, runglobals)
local argcalls = best(20, runcalls)
print(string.format("loop: %.3f s a run, %.1fM loop iterations/s", loop, 20 / loop))
print(string.format("fib(25): %.2f ms a run, %.1fM script calls/s", calls * 1000, 0.242785 / calls))
print(string.format("local vars: %.3f s a run", locals))
print(string.format("self vars (table fields): %.3f s a run", fields))
print(string.format("global vars: %.3f s a run", globals))
print(string.format("calls of f(a, b, c) with two locals: %.2f ms a run of 1M", argcalls * 1000))
