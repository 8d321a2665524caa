-- wrk: score posts from a million players, each post a random player and score.
local countries = {"US", "VN", "FR", "DE", "JP"}
math.randomseed(42)
request = function()
  local id = math.random(1, 1000000)
  local body = "table=useBrindlewick&idUser=p" .. id .. "&name=P" .. id .. "&avatar=Null&score=" ..
               math.random(1, 2000000) .. "&country=" .. countries[id % 5 + 1] .. "&win=1&lose=0&fail=0"
  return wrk.format("POST", "/PostScoreKx.php", {["Content-Type"] = "application/x-www-form-urlencoded"}, body)
end
