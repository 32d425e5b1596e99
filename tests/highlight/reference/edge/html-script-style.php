<html>
<head>
<style>
p { color: red; } /* note */
</style>
<script>
var x = "a" + 1; // done
</script>
</head>
<body><?php echo "hi"; ?></body>
</html>
